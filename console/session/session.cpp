#include "console/session/session.h"

namespace console {

namespace {

// The one pointer that the notification thread follows.
std::atomic<Session*> current{nullptr};

}  // namespace

Session::Session() : before_(current.exchange(this)) {}

Session::~Session() { current.store(before_); }

Session& session() { return *current.load(); }

Session* currentSession() { return current.load(); }

}  // namespace console
