// dissabbiatore: checks the design of an ideal longitudinal grit chamber.
#include "check/grit_chamber.h"
#include "console/keys/lifecycle.h"

int main() {
    console::startConsoleLayer();
    check::runCheck();
}
