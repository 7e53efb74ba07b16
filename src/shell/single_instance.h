// One running program per user: the channel itself is the platform's.
#pragma once

#include "platform/single_instance.h"

namespace rz::shell {

using platform::current_user_id;
using platform::decode_forwarded;
using platform::encode_forwarded;
using platform::Forwarded;
using platform::prepare_private_dir;
using platform::single_instance_dir;
using platform::SingleInstance;

}  // namespace rz::shell
