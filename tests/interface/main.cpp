#include <gtest/gtest.h>
#include <QApplication>

// Widgets need a QApplication for the whole run; tests use the offscreen platform (set by CTest).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
