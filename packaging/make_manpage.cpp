// Writes drumroll(6) from the text `drumroll --help` prints.
//   drumroll_manpage DATE > drumroll.6
#include "app/cli.hpp"
#include "app/manpage.hpp"

#include <iostream>

int main(int argc, char** argv) {
    std::cout << dr::app::manPage(dr::app::helpText(), DRUMROLL_VERSION, argc > 1 ? argv[1] : "");
    return 0;
}
