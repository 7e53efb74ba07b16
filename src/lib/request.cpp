#include "lib/request.h"

#include "app/messages.h"

namespace rz::lib {

Responder::Responder(Send send) : shared_(std::make_shared<Shared>()) { shared_->send = std::move(send); }

ReplyText reply_text(const Reply& reply) {
  if (reply) {
    try {
      return {true, reply->dump()};
    } catch (const std::exception& e) {
      return {false, Json(std::string(e.what())).dump(-1, ' ', false, Json::error_handler_t::replace)};
    }
  }
  return {false, Json(reply.error()).dump(-1, ' ', false, Json::error_handler_t::replace)};
}

void Responder::operator()(const Reply& reply) const {
  // A responder whose request was moved on answers nothing here; its new owner answers.
  if (!shared_ || shared_->answered.exchange(true)) return;
  shared_->send(reply_text(reply));
}

bool Responder::answered() const { return !shared_ || shared_->answered.load(); }

Responder::Shared::~Shared() {
  if (!answered.exchange(true) && send) {
    try {
      send(reply_text(fail(app::FAILED_MESSAGE)));
    } catch (...) {
    }
  }
}

std::string command_not_found_message(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace rz::lib
