/*
 * Exercises a fixed-depth stack of matrices through its pushes, pops and changes to the top. A new
 * stack already holds one identity matrix, so its depth runs from 1 to 16. Going past either end
 * logs an error and changes nothing, which the tests read through LogCapture.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Utilities/MatrixStack.h"
#include "Tests/Support/LogCapture.h"

namespace matrixstacktests
{
    Matrix4x4f Translation(float x, float y, float z)
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f(x, y, z));
        return m;
    }

    Matrix4x4f Scaling(float s)
    {
        Matrix4x4f m;
        m.SetScale(Vector3f(s, s, s));
        return m;
    }

    TEST(MatrixStackTest, FifteenPushesFitAndTheSixteenthIsRefused)
    {
        LogCapture log;
        MatrixStack stack;
        for (int i = 0; i < 15; ++i)
            stack.Push();
        EXPECT_EQ(stack.GetDepth(), 16);
        EXPECT_TRUE(log.Errors().empty());
        stack.SetMatrix(Translation(1, 2, 3));
        stack.Push();
        // Both forms of Push must check the depth before they store anything. If this one wrote
        // first, the top would become (9, 9, 9) instead of staying (1, 2, 3).
        stack.Push(Translation(9, 9, 9));
        EXPECT_EQ(log.Errors(), std::vector<std::string>(2, "Matrix stack full depth reached"));
        EXPECT_EQ(stack.GetDepth(), 16);
        EXPECT_TRUE(CompareApproximately(stack.GetMatrix(), Translation(1, 2, 3)));
    }

    TEST(MatrixStackTest, PopAtTheBottomIsRefused)
    {
        LogCapture log;
        MatrixStack stack;
        stack.Pop();
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"Matrix stack empty"});
        EXPECT_EQ(stack.GetDepth(), 1);
        EXPECT_TRUE(stack.GetMatrix().IsIdentity());
    }

    // The matrix given to Push goes into the slot being left, replacing Scaling(2), and not into
    // the new top. Pop therefore uncovers the given matrix.
    TEST(MatrixStackTest, PushOfAMatrixThenPopMakesItTheTop)
    {
        MatrixStack stack;
        stack.SetMatrix(Scaling(2.0f));
        const Matrix4x4f saved = Translation(4, 5, 6);
        stack.Push(saved);
        EXPECT_EQ(stack.GetDepth(), 2);
        // The raised slot keeps what it held; the scripts set it next.
        stack.SetMatrix(Scaling(3.0f));
        stack.Pop();
        EXPECT_TRUE(CompareApproximately(stack.GetMatrix(), saved));
    }

    TEST(MatrixStackTest, PushCopiesTheTopAndPopRestoresIt)
    {
        MatrixStack stack;
        stack.SetMatrix(Translation(1, 0, 0));
        stack.Push();
        EXPECT_TRUE(CompareApproximately(stack.GetMatrix(), Translation(1, 0, 0)));
        stack.SetCurrentIdentity();
        EXPECT_TRUE(stack.GetMatrix().IsIdentity());
        // Index 0 is the bottom slot. It still holds the translation, so the push made a copy and
        // the identity went into the top alone.
        EXPECT_TRUE(CompareApproximately(stack.GetMatrix4x4f(0), Translation(1, 0, 0)));
        stack.Pop();
        EXPECT_TRUE(CompareApproximately(stack.GetMatrix(), Translation(1, 0, 0)));
    }

    TEST(MatrixStackTest, MultMatrixAppliesInTheLocalSpace)
    {
        MatrixStack stack;
        stack.SetMatrix(Scaling(2.0f));
        stack.MultMatrix(Translation(1, 0, 0));
        // top * m: the translation is scaled by the top.
        const Vector3f moved = stack.GetMatrix().MultiplyPoint3(Vector3f(0, 0, 0));
        EXPECT_FLOAT_EQ(moved.x, 2.0f);
        stack.Reset();
        EXPECT_EQ(stack.GetDepth(), 1);
        EXPECT_TRUE(stack.GetMatrix().IsIdentity());
    }
}
