// The fixed-depth stack of 4x4 matrices behind the scripts' immediate-mode
// push and pop of the device's world, view and projection matrices.
#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"

class MatrixStack
{
public:
    static constexpr int kStackDepth = 16;

    // Every slot starts as the identity, so a slot that Push(matrix) raises onto
    // without writing never holds indeterminate values.
    MatrixStack();

    // Depth 1, the identity on top.
    void Reset();
    // Copies the top into a new top; at full depth it logs an error and does nothing.
    void Push();
    // Stores the matrix into the current top, then raises the depth (the new top
    // keeps what its slot held): a later Pop makes the stored matrix the top again.
    void Push(const Matrix4x4f& matrix);
    // At depth 1 it logs an error and does nothing.
    void Pop();

    void SetMatrix(const Matrix4x4f& matrix) { m_Matrices[m_Depth - 1] = matrix; }
    void SetCurrentIdentity() { m_Matrices[m_Depth - 1].SetIdentity(); }
    // top = top * matrix: the matrix applies in the stack's local space.
    void MultMatrix(const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    // Slot index, 0 to 15.
    const Matrix4x4f& GetMatrix4x4f(int index) const { return m_Matrices[index]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kStackDepth];
    int m_Depth;
};
