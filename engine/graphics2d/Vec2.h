// Small vector types of the 2D engine: a pair of floats and a vertex of three floats.
#pragma once

namespace Kestra {

template <class T>
struct TVec2 {
    T x = 0;
    T y = 0;

    bool operator==(const TVec2&) const = default;
};

using Vec2 = TVec2<float>;

// A vertex as OpenGL's vertex arrays take it: x, y, z, packed.
template <class T>
struct TVertex3 {
    T x = 0;
    T y = 0;
    T z = 0;
};

using Vertex3 = TVertex3<float>;

}  // namespace Kestra
