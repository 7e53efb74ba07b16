// The certificate authorities the system trusts, as one PEM text: the CA bundle libcurl would
// load on Linux, the "ROOT" certificate store on Windows. Empty when none can be read.
#pragma once

#include <string>

namespace rz {

std::string system_ca_certificates();

}  // namespace rz
