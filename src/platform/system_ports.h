// The real ports of the system this program was built for.
#pragma once

#ifdef _WIN32
#include "platform/windows/system_ports.h"
#else
#include "platform/linux/system_ports.h"
#endif
