// The main of every test program.
#include <gtest/gtest.h>

#include "platform/library_search.h"

int main(int argc, char** argv) {
    // As the program does: the tests run with the libraries it would load.
    wl::platform::load_libraries_from_system_folder_only();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
