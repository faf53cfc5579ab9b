/*
 * Keeps sessions nested as the current one, and frees their report streams.
 */
#include "console/session/session.h"

#include <cstdio>
#include <cstdlib>

namespace console {

ReportState::~ReportState() {
    for (platform::ReplacementFile* file : {&report, &relazione}) {
        if (file->stream != nullptr) std::fclose(file->stream);
        file->stream = nullptr;
        std::free(file->gathered);
        file->gathered = nullptr;
    }
}

Session::Session() : before_(detail::current.exchange(this)) {}

// Sessions must go in reverse order, or one already gone becomes current.
Session::~Session() { detail::current.store(before_); }

}  // namespace console
