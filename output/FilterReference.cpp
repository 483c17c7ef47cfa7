#include "output/FilterReference.h"

#include <algorithm>
#include <cmath>

namespace qira::output {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kDx = 0.003125f;
constexpr float kDy = 1.0f / 240.0f;
constexpr float kHalfTexelX = 0.0015625f;
constexpr float kHalfTexelY = 0.0020833333f;

struct V2 {
    float x, y;
};
struct V3 {
    float r, g, b;
};

V3 operator+(V3 a, V3 b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
V3 operator-(V3 a, V3 b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
V3 operator*(float k, V3 a) { return {k * a.r, k * a.g, k * a.b}; }
V3 operator*(V3 a, V3 b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator*(float k, V2 a) { return {k * a.x, k * a.y}; }

float saturate(float x) { return std::min(1.0f, std::max(x, 0.0f)); }
V3 saturate(V3 c) { return {saturate(c.r), saturate(c.g), saturate(c.b)}; }
float frac(float x) { return x - std::floor(x); }
float powe(float x, float e) { return std::exp2(e * std::log2(x)); }
V3 powe(V3 c, float e) { return {powe(c.r, e), powe(c.g, e), powe(c.b, e)}; }

float channel(std::uint32_t pixel, int shift) { return static_cast<float>((pixel >> shift) & 0xFF) / 255.0f; }

struct Source {
    const std::uint32_t* frame;

    std::uint32_t texel(int x, int y) const {
        x = std::clamp(x, 0, static_cast<int>(kFrameWidth) - 1);
        y = std::clamp(y, 0, static_cast<int>(kFrameHeight) - 1);
        return frame[static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x)];
    }
    static V3 rgb(std::uint32_t p) { return {channel(p, 16), channel(p, 8), channel(p, 0)}; }

    std::uint32_t pointTexel(V2 p) const {
        return texel(static_cast<int>(std::floor(p.x * 320.0f)), static_cast<int>(std::floor(p.y * 240.0f)));
    }
    V3 point(V2 p) const { return rgb(pointTexel(p)); }
    V3 linear(V2 p) const {
        const float x = p.x * 320.0f - 0.5f;
        const float y = p.y * 240.0f - 0.5f;
        const float x0 = std::floor(x);
        const float y0 = std::floor(y);
        const float fx = x - x0;
        const float fy = y - y0;
        const int ix = static_cast<int>(x0);
        const int iy = static_cast<int>(y0);
        const V3 top = rgb(texel(ix, iy)) + fx * (rgb(texel(ix + 1, iy)) - rgb(texel(ix, iy)));
        const V3 bottom = rgb(texel(ix, iy + 1)) + fx * (rgb(texel(ix + 1, iy + 1)) - rgb(texel(ix, iy + 1)));
        return top + fy * (bottom - top);
    }
};

struct Shader {
    Source src;
    float c0[4];
    float c1[4];
    std::uint32_t filter;
    std::uint32_t frameCycle;
    float brightness;

    V2 clampTap(V2 p) const {
        const V2 lo{c0[0] + kHalfTexelX, c0[1] + kHalfTexelY};
        const V2 hi{c0[0] + c0[2] - kHalfTexelX, c0[1] + c0[3] - kHalfTexelY};
        return {std::min(hi.x, std::max(p.x, lo.x)), std::min(hi.y, std::max(p.y, lo.y))};
    }
    V3 pointTap(V2 p) const { return src.point(clampTap(p)); }
    V3 linearTap(V2 p) const { return src.linear(clampTap(p)); }
    V2 toSource(V2 t) const { return {t.x * c0[2] + c0[0], t.y * c0[3] + c0[1]}; }
};

float luma(V3 c) { return c.r * 0.299f + c.g * 0.587f + c.b * 0.114f; }
V2 chroma(V3 c) {
    return {c.r * 0.596f + c.g * -0.274f + c.b * -0.322f, c.r * 0.211f + c.g * -0.523f + c.b * 0.312f};
}
float scan(float k, float s) { return 1.0f - k * (0.5f + 0.5f * std::cos(kTwoPi * frac(s))); }
float edgeDistance(V3 a, V3 b) {
    const V3 e = a - b;
    const float y = luma(e);
    return std::fabs(y) + 0.25f * (std::fabs(e.b - y) + std::fabs(e.r - y));
}
V3 yiqToRgb(float y, V2 iq) {
    return {saturate(y + 0.956f * iq.x + 0.621f * iq.y), saturate(y - 0.272f * iq.x - 0.647f * iq.y),
            saturate(y - 1.106f * iq.x + 1.703f * iq.y)};
}

FilterColour opaque(V3 c) {
    const V3 s = saturate(c);
    return {s.r, s.g, s.b, 1.0f};
}

Shader makeShader(const std::uint32_t* frame, const PresenterConstants& k) {
    return {{frame},
            {k.c0(0), k.c0(1), k.c0(2), k.c0(3)},
            {k.c1(0), k.c1(1), k.c1(2), k.c1(3)},
            k.filter(),
            k.frameCycle(),
            k.brightness()};
}

FilterColour crtFull(const Shader& s, float positionX, V2 v) {
    const V2 q{2.0f * v.x - 1.0f, 2.0f * v.y - 1.0f};
    const float f = 1.0f + 0.045f * (q.x * q.x + q.y * q.y);
    const V2 d = f * q;
    if (std::fabs(d.x) > 1.0f || std::fabs(d.y) > 1.0f) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    const V2 t{(d.x + 1.0f) * 0.5f, (d.y + 1.0f) * 0.5f};
    const V3 c = scan(0.42f, t.y * s.c1[1]) * s.linearTap(s.toSource({saturate(t.x), saturate(t.y)}));
    const float m = frac(positionX * 0.33333334f);
    const V3 mask = m < 0.33333334f ? V3{1.0f, 0.88f, 0.88f}
                    : m < 0.6666667f ? V3{0.88f, 1.0f, 0.88f}
                                     : V3{0.88f, 0.88f, 1.0f};
    float g = saturate(1.18f * (1.0f - d.x * d.x) * (1.0f - d.y * d.y));
    const float b = saturate(s.brightness - 1.0f);
    g = g + b * (1.0f - g);
    return opaque(powe(saturate((1.12f * s.brightness * g) * c * mask), 0.909090936f));
}

V3 hq2x(const Shader& s, V2 uv, V2 v) {
    const V3 c = s.pointTap(uv);
    const V3 up = s.pointTap(uv + V2{0.0f, -kDy});
    const V3 down = s.pointTap(uv + V2{0.0f, kDy});
    const V3 left = s.pointTap(uv + V2{-kDx, 0.0f});
    const V3 right = s.pointTap(uv + V2{kDx, 0.0f});
    const float fy = frac(v.y * s.c1[1]);
    const float fx = frac(v.x * s.c1[0]);
    const V3 nv = fy < 0.5f ? up : down;
    const V3 nh = fx < 0.5f ? left : right;
    if (edgeDistance(up, down) > 0.08f && edgeDistance(left, right) > 0.08f && edgeDistance(nv, nh) < 0.055f) {
        return c + 0.72f * (0.5f * (nv + nh) - c);
    }
    return c;
}

V3 xbrz(const Shader& s, V2 uv) {
    const auto y = [&](float a, float b) { return luma(s.pointTap(uv + V2{a * kDx, b * kDy})); };
    const float ul = y(-1, -1), u = y(0, -1), ur = y(1, -1), l = y(-1, 0), r = y(1, 0), dl = y(-1, 1),
                d = y(0, 1), dr = y(1, 1);
    const float gx = (ur + 2.0f * r + dr) - (ul + 2.0f * l + dl);
    const float gy = (dl + 2.0f * d + dr) - (ul + 2.0f * u + ur);
    const float g = std::sqrt(gx * gx + gy * gy);
    const float norm = std::max(g, 0.0001f);
    const V2 n{gy / norm, gx / norm};
    const V2 o{0.00140625f * n.x, 0.001875f * n.y};
    const V3 smooth = 0.5f * s.linearTap(uv + V2{-o.x, o.y}) + 0.5f * s.linearTap(uv + V2{o.x, -o.y});
    float w = saturate((g - 0.035f) * 4.651162624f);
    w = 0.78f * w * w * (3.0f - 2.0f * w);
    const V3 base = s.linearTap(uv);
    return base + w * (smooth - base);
}

V3 television(const Shader& s, V2 uv, V2 v, float sy) {
    const V3 tm2 = s.pointTap(uv + V2{-0.00625f, 0.0f});
    const V3 tm1 = s.pointTap(uv + V2{-0.003125f, 0.0f});
    const V3 t0 = s.pointTap(uv);
    const V3 tp1 = s.pointTap(uv + V2{0.003125f, 0.0f});
    const V3 tp2 = s.pointTap(uv + V2{0.00625f, 0.0f});
    const float ym1 = luma(tm1), y0 = luma(t0), yp1 = luma(tp1);
    const V2 iqm2 = chroma(tm2), iqm1 = chroma(tm1), iq0 = chroma(t0), iqp1 = chroma(tp1), iqp2 = chroma(tp2);
    if (s.filter == shell::kFilterNtsc) {
        const float y = 1.1f * y0 - 0.05f * (ym1 + yp1);
        const V2 iq = 0.06f * (iqm2 + iqp2) + 0.18f * (iqm1 + iqp1) + 0.52f * iq0;
        return scan(0.08f, sy) * yiqToRgb(y, iq);
    }
    float y = 1.18f * y0 - 0.09f * (ym1 + yp1);
    V2 iq = 0.1f * (iqm2 + iqp2) + 0.22f * (iqm1 + iqp1) + 0.36f * iq0;
    const float phase = frac(0.25f * (v.x * s.c1[0] + v.y * s.c1[1] + static_cast<float>(s.frameCycle)));
    y = y + 0.035f * iq0.x * std::sin(kTwoPi * phase);
    iq.y = iq.y + 0.025f * (ym1 - yp1);
    return scan(0.16f, sy) * yiqToRgb(y, iq);
}

}  // namespace

FilterColour shadeFilterPixel(const std::uint32_t* frame, const PresenterConstants& constants, float positionX,
                              float u, float v) {
    const Shader s = makeShader(frame, constants);
    const V2 t{u, v};
    const V2 uv = s.clampTap(s.toSource({saturate(u), saturate(v)}));
    const float sy = v * s.c1[1];
    const std::uint32_t f = s.filter;
    if (f == shell::kFilterNearest) {
        return opaque(s.pointTap(uv));
    }
    if (f == shell::kFilterBilinear) {
        return opaque(s.linearTap(uv));
    }
    if (f <= shell::kFilterScanline75) {
        return opaque(scan(0.25f * static_cast<float>(f - 1), sy) * s.pointTap(uv));
    }
    if (f == shell::kFilterCrtLite) {
        const V3 c = scan(0.35f, sy) * s.linearTap(uv);
        return opaque(powe(saturate(1.06f * c), 0.92592591f));
    }
    if (f == shell::kFilterCrtFull) {
        return crtFull(s, positionX, t);
    }
    if (f == shell::kFilterHq2x) {
        return opaque(hq2x(s, uv, t));
    }
    if (f == shell::kFilterXbrz) {
        return opaque(xbrz(s, uv));
    }
    return opaque(television(s, uv, t, sy));
}

FilterColour shadeFallbackPixel(const std::uint32_t* frame, const PresenterConstants& constants, float u, float v) {
    const Shader s = makeShader(frame, constants);
    const std::uint32_t p = s.src.pointTexel(s.toSource({u, v}));
    const V3 c = Source::rgb(p);
    return {c.r, c.g, c.b, channel(p, 24)};
}

std::uint32_t packTargetColour(const FilterColour& colour) {
    const auto byte = [](float x) {
        return static_cast<std::uint32_t>(std::lround(static_cast<double>(saturate(x)) * 255.0));
    };
    return byte(colour[3]) << 24 | byte(colour[0]) << 16 | byte(colour[1]) << 8 | byte(colour[2]);
}

std::vector<std::uint32_t> renderPresentationReference(const std::uint32_t* frame, const CaptureAperture& aperture,
                                                       std::int32_t width, std::int32_t height, bool fourThree,
                                                       std::uint32_t filter, std::uint64_t submittedFrames,
                                                       std::uint32_t crtFullBrightness, bool fallback) {
    const std::int32_t w = std::max(width, 0);
    const std::int32_t h = std::max(height, 0);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFF000000u);
    const auto viewport = fitPresenterViewport(w, h, fourThree, aperture);
    if (!viewport) {
        return out;
    }
    const PresenterConstants k =
        packPresenterConstants(aperture, *viewport, filter, submittedFrames, crtFullBrightness);
    for (std::int32_t y = viewport->y; y < viewport->y + viewport->height; ++y) {
        const float v = (static_cast<float>(y - viewport->y) + 0.5f) / static_cast<float>(viewport->height);
        for (std::int32_t x = viewport->x; x < viewport->x + viewport->width; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float u = (static_cast<float>(x - viewport->x) + 0.5f) / static_cast<float>(viewport->width);
            const FilterColour c = fallback ? shadeFallbackPixel(frame, k, u, v) : shadeFilterPixel(frame, k, px, u, v);
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                packTargetColour(c);
        }
    }
    return out;
}

}  // namespace qira::output
