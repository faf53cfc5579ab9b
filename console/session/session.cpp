/*
 * Sessions nest as a stack linked through before_: building one makes it current and destroying it
 * restores the one before, so they must end in reverse order.
 */
#include "console/session/session.h"

#include <cstdio>
#include <cstdlib>

namespace console {

namespace {

// The one pointer that the notification thread follows.
std::atomic<Session*> current{nullptr};

}  // namespace

ReportState::~ReportState() {
    for (platform::ReplacementFile* file : {&report, &relazione}) {
        if (file->stream != nullptr) std::fclose(file->stream);
        file->stream = nullptr;
        std::free(file->gathered);
        file->gathered = nullptr;
    }
}

Session::Session() : before_(current.exchange(this)) {}

Session::~Session() { current.store(before_); }

// Needs a current session; with none, it would dereference null.
Session& session() { return *current.load(); }

Session* currentSession() { return current.load(); }

}  // namespace console
