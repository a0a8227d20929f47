#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests of the layers below the widgets run without a window system.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
