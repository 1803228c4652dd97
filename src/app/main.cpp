#include "app/cli.hpp"

int main(int argc, char** argv) { return dr::app::runMain(argc, argv); }
