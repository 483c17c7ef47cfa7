// The presenter's shaders (vs_4_0 and ps_4_0): one triangle that covers the
// viewport, one pixel shader that holds every presentation filter and picks
// one per present from the constant buffer, and a point-sampling fallback for
// drivers that reject the filter shader.
//
// The compiled bytecode is kept in PresentationShaders.h; run
// scripts/compile-shaders after changing this file.

cbuffer SourceAperture : register(b0)
{
    float4 c0;   // aperture left / 320, top / 240, width / 320, height / 240
    float4 c1;   // aperture width, height (source pixels), viewport width, height
    uint c2x;    // filter number
    uint c2y;    // submitted frames & 3
    float c2z;   // CRT Full brightness / 100
    float c2w;   // not read
};

Texture2D source : register(t0);         // 320x240, B8G8R8A8
SamplerState pointClamp : register(s0);
SamplerState linearClamp : register(s1);

struct VertexOut
{
    float4 position : SV_Position;
    float2 texcoord : TEXCOORD0;
};

VertexOut VsMain(uint id : SV_VertexID)
{
    float u = (float)((id << 1) & 2);
    float v = (float)(id & 2);
    VertexOut o;
    o.position = float4(2.0 * u - 1.0, 1.0 - 2.0 * v, 0.0, 1.0);
    o.texcoord = float2(u, v);
    return o;
}

float4 PsFallback(noperspective float4 position : SV_Position, linear float2 texcoord : TEXCOORD0) : SV_Target
{
    return source.SampleLevel(pointClamp, texcoord * c0.zw + c0.xy, 0);
}

// A tap position held at least half a texel inside the aperture.
float2 clampTap(float2 p)
{
    float2 lo = c0.xy + float2(0.0015625, 0.0020833333);
    float2 hi = c0.xy + c0.zw - float2(0.0015625, 0.0020833333);
    return min(hi, max(p, lo));
}

float3 pointTap(float2 p)
{
    return source.SampleLevel(pointClamp, clampTap(p), 0).rgb;
}

float3 linearTap(float2 p)
{
    return source.SampleLevel(linearClamp, clampTap(p), 0).rgb;
}

float luma(float3 c)
{
    return dot(c, float3(0.299, 0.587, 0.114));
}

float2 chroma(float3 c)
{
    return float2(dot(c, float3(0.596, -0.274, -0.322)), dot(c, float3(0.211, -0.523, 0.312)));
}

// 1 - k at the boundaries between source rows, 1 at their centres.
float scan(float k, float s)
{
    return 1.0 - k * (0.5 + 0.5 * cos(6.2831855 * frac(s)));
}

float3 powe(float3 x, float e)
{
    return exp2(e * log2(x));
}

float edgeDistance(float3 a, float3 b)
{
    float3 e = a - b;
    float y = luma(e);
    return abs(y) + 0.25 * (abs(e.b - y) + abs(e.r - y));
}

float3 yiqToRgb(float y, float2 iq)
{
    float r = saturate(y + 0.956 * iq.x + 0.621 * iq.y);
    float g = saturate(y - 0.272 * iq.x - 0.647 * iq.y);
    float b = saturate(y - 1.106 * iq.x + 1.703 * iq.y);
    return float3(r, g, b);
}

float4 PsFilter(noperspective float4 position : SV_Position, linear float2 texcoord : TEXCOORD0) : SV_Target
{
    float2 v = texcoord;
    float2 uv = clampTap(saturate(v) * c0.zw + c0.xy);
    float sy = v.y * c1.y;
    float dx = 0.003125;
    float dy = 1.0 / 240.0;
    uint f = c2x;
    float3 colour;

    if (f == 0)
    {
        colour = pointTap(uv);
    }
    else if (f == 1)
    {
        colour = linearTap(uv);
    }
    else if (f <= 4)
    {
        colour = pointTap(uv) * scan(0.25 * (float)(f - 1), sy);
    }
    else if (f == 5)
    {
        float3 c = linearTap(uv) * scan(0.35, sy);
        colour = powe(saturate(1.06 * c), 0.92592591);
    }
    else if (f == 6)
    {
        float2 q = 2.0 * v - 1.0;
        float2 d = (1.0 + 0.045 * (q.x * q.x + q.y * q.y)) * q;
        if (abs(d.x) > 1.0 || abs(d.y) > 1.0)
        {
            return float4(0.0, 0.0, 0.0, 1.0);
        }
        float2 s = (d + 1.0) * 0.5;
        float3 c = linearTap(saturate(s) * c0.zw + c0.xy) * scan(0.42, s.y * c1.y);
        float m = frac(position.x * 0.33333334);
        float3 mask;
        if (m < 0.33333334)
        {
            mask = float3(1.0, 0.88, 0.88);
        }
        else if (m < 0.6666667)
        {
            mask = float3(0.88, 1.0, 0.88);
        }
        else
        {
            mask = float3(0.88, 0.88, 1.0);
        }
        float g = saturate(1.18 * (1.0 - d.x * d.x) * (1.0 - d.y * d.y));
        float b = saturate(c2z - 1.0);
        g = g + b * (1.0 - g);
        colour = powe(saturate(1.12 * c2z * g * c * mask), 0.909090936);
    }
    else if (f == 7)
    {
        float3 c = pointTap(uv);
        float3 up = pointTap(uv - float2(0.0, dy));
        float3 down = pointTap(uv + float2(0.0, dy));
        float3 left = pointTap(uv - float2(dx, 0.0));
        float3 right = pointTap(uv + float2(dx, 0.0));
        float fy = frac(v.y * c1.y);
        float fx = frac(v.x * c1.x);
        float3 nv = down;
        if (fy < 0.5)
        {
            nv = up;
        }
        float3 nh = right;
        if (fx < 0.5)
        {
            nh = left;
        }
        colour = c;
        if (edgeDistance(up, down) > 0.08 && edgeDistance(left, right) > 0.08 && edgeDistance(nv, nh) < 0.055)
        {
            colour = c + 0.72 * ((nv + nh) * 0.5 - c);
        }
    }
    else if (f == 8)
    {
        float ul = luma(pointTap(uv + float2(-dx, -dy)));
        float u = luma(pointTap(uv + float2(0.0, -dy)));
        float ur = luma(pointTap(uv + float2(dx, -dy)));
        float l = luma(pointTap(uv + float2(-dx, 0.0)));
        float r = luma(pointTap(uv + float2(dx, 0.0)));
        float dl = luma(pointTap(uv + float2(-dx, dy)));
        float d = luma(pointTap(uv + float2(0.0, dy)));
        float dr = luma(pointTap(uv + float2(dx, dy)));
        float gx = (ur + 2.0 * r + dr) - (ul + 2.0 * l + dl);
        float gy = (dl + 2.0 * d + dr) - (ul + 2.0 * u + ur);
        float g = sqrt(gx * gx + gy * gy);
        float2 n = float2(gy, gx) / max(g, 0.0001);
        float2 o = float2(0.00140625 * n.x, 0.001875 * n.y);
        float3 s = 0.5 * linearTap(uv + float2(-o.x, o.y)) + 0.5 * linearTap(uv + float2(o.x, -o.y));
        float w = saturate((g - 0.035) * 4.651162624);
        w = 0.78 * w * w * (3.0 - 2.0 * w);
        float3 base = linearTap(uv);
        colour = base + w * (s - base);
    }
    else
    {
        // ntsc (9) and composite (every other number): luma sharpened and
        // chroma blurred along the row; composite adds a moving dot crawl.
        float3 tm2 = pointTap(uv + float2(-0.00625, 0.0));
        float3 tm1 = pointTap(uv + float2(-0.003125, 0.0));
        float3 t0 = pointTap(uv);
        float3 tp1 = pointTap(uv + float2(0.003125, 0.0));
        float3 tp2 = pointTap(uv + float2(0.00625, 0.0));
        float ym1 = luma(tm1);
        float y0 = luma(t0);
        float yp1 = luma(tp1);
        float2 iqm2 = chroma(tm2);
        float2 iqm1 = chroma(tm1);
        float2 iq0 = chroma(t0);
        float2 iqp1 = chroma(tp1);
        float2 iqp2 = chroma(tp2);
        if (f == 9)
        {
            float y = 1.1 * y0 - 0.05 * (ym1 + yp1);
            float2 iq = 0.06 * (iqm2 + iqp2) + 0.18 * (iqm1 + iqp1) + 0.52 * iq0;
            colour = yiqToRgb(y, iq) * scan(0.08, sy);
        }
        else
        {
            float y = 1.18 * y0 - 0.09 * (ym1 + yp1);
            float2 iq = 0.1 * (iqm2 + iqp2) + 0.22 * (iqm1 + iqp1) + 0.36 * iq0;
            float phase = frac(0.25 * (v.x * c1.x + v.y * c1.y + (float)c2y));
            y = y + 0.035 * iq0.x * sin(6.2831855 * phase);
            iq.y = iq.y + 0.025 * (ym1 - yp1);
            colour = yiqToRgb(y, iq) * scan(0.16, sy);
        }
    }
    return float4(saturate(colour), 1.0);
}
