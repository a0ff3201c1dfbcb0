// The GPU gather: one thread per output pixel of a tile. For every pattern
// offset it takes one bilinear sample of the source, weighs it by the
// brightness of its straight colour, and keeps the share of highlights; the
// arithmetic mirrors the CPU gather (cpu/gather.cpp) operation by operation.
// The Effect Mix is applied on the CPU after readback.
//
// Bindings:
//   cb0  Settings, 80 bytes = five float4 registers:
//        cb0[0] = (inputWidth, inputHeight, outputWidth, outputHeight)   uint
//        cb0[1] = (inputX, inputY, outputX, outputY)                     int
//        cb0[2] = (tileX, tileY, tileWidth, tileHeight)                  uint
//        cb0[3] = (count uint, gain, radiusX, radiusY)
//        cb0[4] = (threshold, softness, pad0, pad1)
//   cb1  Pattern, 1000 float4 offsets (x, y, 0, 0) in units of the radius,
//        indexed by the loop counter
//   t0   sourceImage, the premultiplied float RGBA source buffer
//   s0   sourceSampler, linear; clamp for repeated edges, else transparent border
//   u0   outputImage, float RGBA
//
// No dcl_globalFlags refactoringAllowed: without it the driver may not fuse or
// reorder the float operations, so they run exactly in the order written.
//
// Float constants are written as bits where the decimal would be ambiguous:
// 0x358637bd = 0.000001 (alpha floor), 0x2b8cbccc = 1e-12 (denominator floor),
// 0x3f800000 = 1.0.
//
// Registers:
//   r0.xy  output pixel (px, py)          r0.zw  base position (bx, by)
//   r1.xy  source size (float)            r1.z   hasThreshold   r1.w hardCut
//   r2.x   band                           r2.y   loop counter i
//   r3.xyz colour sum C                   r3.w   alpha sum A
//   r4.xyz weight sum W                   r5.xyz highlight sum T
//   r6-r10 per-sample scratch

cs_5_0
dcl_constantbuffer cb0[5], immediateIndexed
dcl_constantbuffer cb1[1000], dynamicIndexed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_uav_typed_texture2d (float,float,float,float) u0
dcl_input vThreadID.xy
dcl_temps 11
dcl_thread_group 16, 8, 1

// Threads beyond the tile's width or height write nothing.
uge r0.xy, vThreadID.xyxx, cb0[2].zwzz
or r0.x, r0.y, r0.x
if_nz r0.x
  ret
endif

// Output pixel: px = tileX + dx, py = tileY + dy.
iadd r0.xy, vThreadID.xyxx, cb0[2].xyxx

// Base position in source pixels: float(px) + float(outputX - inputX) + 0.5,
// the integer difference taken first; the 0.5 addresses the texel centre.
utof r0.zw, r0.xxxy
iadd r1.xy, cb0[1].zwzz, -cb0[1].xyxx
itof r1.xy, r1.xyxx
add r0.zw, r0.zzzw, r1.xxxy
add r0.zw, r0.zzzw, l(0.0, 0.0, 0.5, 0.5)

// Source size, to turn positions into texture coordinates.
utof r1.xy, cb0[0].xyxx

// Highlight curve set-up, as in highlightWeight:
// hasThreshold = 0 < threshold;
// band = min(min(max(1 - threshold, 0), threshold), softness);
// hardCut = band < 0.000001.
lt r1.z, l(0.0), cb0[4].x
add r2.x, -cb0[4].x, l(1.0)
max r2.x, r2.x, l(0.0)
min r2.x, r2.x, cb0[4].x
min r2.x, r2.x, cb0[4].y
lt r1.w, r2.x, l(0x358637bd)

// Accumulators C, A, W, T and the counter start at zero.
mov r3.xyzw, l(0.0, 0.0, 0.0, 0.0)
mov r4.xyz, l(0.0, 0.0, 0.0, 0.0)
mov r5.xyz, l(0.0, 0.0, 0.0, 0.0)
mov r2.y, l(0)

loop
  // for (i = 0; i < count; ++i), unsigned.
  uge r2.z, r2.y, cb0[3].x
  breakc_nz r2.z

  // Sample position p = (radiusX, radiusY) * offset[i].xy + (bx, by),
  // texture coordinate uv = p / size.
  mul r6.xy, cb0[3].zwzz, cb1[r2.y + 0].xyxx
  add r6.xy, r6.xyxx, r0.zwzz
  div r6.xy, r6.xyxx, r1.xyxx

  // s = bilinear sample at mip level 0 (premultiplied R, G, B, A).
  sample_l_indexable(texture2d)(float,float,float,float) r7.xyzw, r6.xyxx, t0.xyzw, s0, l(0.0)

  // Straight colour c = s.rgb / s.a when s.a > 0.000001, else 0: a division
  // by alpha, not a multiplication by its reciprocal.
  lt r2.z, l(0x358637bd), r7.w
  div r8.xyz, r7.xyzx, r7.wwww
  movc r8.xyz, r2.zzzz, r8.xyzx, l(0.0, 0.0, 0.0, 0.0)

  // Brightness weight per channel: v = clamp(c, 0, 16); its ninth power as
  // q = v * v, cube = v * q, q = cube * cube, ninth = cube * q;
  // w = floor(gain * ninth + 5), rounded toward minus infinity.
  max r9.xyz, r8.xyzx, l(0.0, 0.0, 0.0, 0.0)
  min r9.xyz, r9.xyzx, l(16.0, 16.0, 16.0, 0.0)
  mul r10.xyz, r9.xyzx, r9.xyzx
  mul r9.xyz, r9.xyzx, r10.xyzx
  mul r10.xyz, r9.xyzx, r9.xyzx
  mul r9.xyz, r9.xyzx, r10.xyzx
  mul r9.xyz, r9.xyzx, cb0[3].yyyy
  add r9.xyz, r9.xyzx, l(5.0, 5.0, 5.0, 0.0)
  round_ni r9.xyz, r9.xyzx

  // C += s.rgb * w; W += s.a * w (kept in r10 for T); A += s.a.
  mul r6.xyz, r7.xyzx, r9.xyzx
  add r3.xyz, r3.xyzx, r6.xyzx
  mul r10.xyz, r7.wwww, r9.xyzx
  add r4.xyz, r4.xyzx, r10.xyzx
  add r3.w, r3.w, r7.w

  if_nz r1.z
    // Rec. 709 luma of the straight colour (not clamped), summed in
    // R, G, B order: 0.2126 R + 0.7152 G + 0.0722 B.
    mul r6.xyz, r8.xyzx, l(0.2126, 0.7152, 0.0722, 0.0)
    add r6.x, r6.x, r6.y
    add r6.x, r6.x, r6.z

    // Hard cut: h = 1 when luma >= threshold, else 0.
    ge r6.y, r6.x, cb0[4].x
    and r6.y, r6.y, l(0x3f800000)

    // Soft band: t = saturate((luma - threshold) / band), h = t * t * (3 - 2t).
    add r6.z, r6.x, -cb0[4].x
    div_sat r6.z, r6.z, r2.x
    mul r6.w, r6.z, l(2.0)
    add r6.w, -r6.w, l(3.0)
    mul r6.z, r6.z, r6.z
    mul r6.z, r6.z, r6.w

    movc r6.y, r1.w, r6.y, r6.z

    // T += (s.a * w) * h.
    mul r10.xyz, r10.xyzx, r6.yyyy
    add r5.xyz, r5.xyzx, r10.xyzx
  endif

  iadd r2.y, r2.y, l(1)
endloop

// meanA = A / float(count); D = max(W, 1e-12) per channel.
utof r2.z, cb0[3].x
div r3.w, r3.w, r2.z
max r4.xyz, r4.xyzx, l(0x2b8cbccc, 0x2b8cbccc, 0x2b8cbccc, 0.0)

// Result = (C / D * meanA, meanA): the weighted mean of the straight colour,
// premultiplied again by the mean coverage.
div r3.xyz, r3.xyzx, r4.xyzx
mul r3.xyz, r3.xyzx, r3.wwww

// Highlight share k = saturate(max(max(T.b / D.b, T.g / D.g), T.r / D.r))
// scales all four components; dark surroundings fade to transparent black.
if_nz r1.z
  div r5.xyz, r5.xyzx, r4.xyzx
  max r5.w, r5.z, r5.y
  max_sat r5.w, r5.w, r5.x
  mul r3.xyzw, r3.xyzw, r5.wwww
endif

store_uav_typed u0.xyzw, r0.xyyy, r3.xyzw
ret
