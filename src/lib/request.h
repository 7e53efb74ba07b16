// A command request as a shell hands it over, and the one reply it gets.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/json.h"
#include "core/result.h"

namespace rz::lib {

// A command's answer: its success value, or one message text.
using Reply = Result<Value>;

// A reply as it crosses to the page: success or failure, and the JSON text of the value (the
// failure's message as a JSON string).
struct ReplyText {
  bool ok;
  std::string json;
};

// The JSON text of a reply. A success value that cannot be written as JSON (text that is not
// UTF-8) becomes a failure carrying the writer's description.
ReplyText reply_text(const Reply& reply);

// Sends the reply exactly once. Copies share one sender; the first reply wins and later ones
// are dropped. When the last copy goes away unanswered (a body that threw or forgot to answer)
// the page still gets an answer: the generic failure text.
class Responder {
 public:
  using Send = std::function<void(const ReplyText&)>;
  explicit Responder(Send send);
  void operator()(const Reply& reply) const;
  bool answered() const;

 private:
  struct Shared {
    Send send;
    std::atomic<bool> answered{false};
    ~Shared();
  };
  std::shared_ptr<Shared> shared_;
};

struct Request {
  std::string name;
  Json args;           // the call's JSON object, keyed by argument name
  std::string window;  // label of the calling window
  Responder reply;
};

// The shell's own answer for a name that is no command.
std::string command_not_found_message(std::string_view name);

}  // namespace rz::lib
