// The colour stage: removes one-pixel colour specks and bumps and lays colour
// ramps along stepped colour edges. Changes red, green and blue only.
#pragma once

#include "effects/smoothing/context.h"
#include "effects/smoothing/ramp.h"
#include "effects/smoothing/runs.h"

namespace qz::smoothing {

// Each colour channel of `to` from the same channel of the inputs.
template <class Pixel, class F>
void eachChannel(Pixel& to, F f) {
  to.red = f(&Pixel::red);
  to.green = f(&Pixel::green);
  to.blue = f(&Pixel::blue);
}

// Does a colour corner that is a speck get averaged? Only where the picture
// does not continue the corner diagonally, or where both differing neighbours
// agree. Pixels two steps away are read only inside the image.
template <class Pixel>
bool speckAveraged(const Context<Pixel>& c, int x, int y, const Differing& k) {
  const ColourProbe<Pixel> pr{c};
  const Pixel& p = c.src(x, y);
  auto same = [&](int qx, int qy) { return pr.same(p, c.src(qx, qy)); };
  const Pixel &lf = c.src(x - 1, y), &rt = c.src(x + 1, y), &up = c.src(x, y - 1), &dn = c.src(x, y + 1);
  if (k.left && k.up)
    return x + 2 >= c.width || y + 2 >= c.height || (same(x - 1, y + 2) && same(x + 2, y - 1)) || pr.same(lf, up);
  if (k.right && k.up)
    return x - 2 < 0 || y + 2 >= c.height || (same(x - 2, y - 1) && same(x + 1, y + 2)) || pr.same(rt, up);
  if (k.left && k.down)
    return x + 2 >= c.width || y - 2 < 0 || (same(x - 1, y - 2) && same(x + 2, y + 1)) || pr.same(lf, dn);
  return x - 2 < 0 || y - 2 < 0 || (same(x - 2, y + 1) && same(x + 1, y - 2)) || pr.same(rt, dn);
}

template <class Pixel>
void colourStage(const Context<Pixel>& c, int x, int y, int zeroNeighbours) {
  using A = Arith<Pixel>;
  using Channel = typename A::Channel;
  using Member = Channel Pixel::*;
  const ColourProbe<Pixel> pr{c};
  const Pixel& p = c.src(x, y);
  const Pixel &lf = c.src(x - 1, y), &rt = c.src(x + 1, y), &up = c.src(x, y - 1), &dn = c.src(x, y + 1);
  const Differing k{pr.differs(p, lf), pr.differs(p, rt), pr.differs(p, up), pr.differs(p, dn)};
  const int count = k.count();
  if (count <= 1 || (count == 2 && k.oppositePair())) return;

  const double w = c.colourWeight;
  Pixel& out = c.dst(x, y);
  const auto brightness = A::brightness(p);
  auto darker = [&](const Pixel& q) { return A::brightness(q) < brightness; };

  if (count == 4) {
    eachChannel(out, [&](Member ch) {
      const auto sum = A::wide(lf.*ch) + A::wide(rt.*ch) + A::wide(up.*ch) + A::wide(dn.*ch) + 12 * A::wide(p.*ch);
      return A::mix(A::shift(sum, 4), A::wide(p.*ch), w);
    });
    if (darker(lf) || darker(rt) || darker(up) || darker(dn)) return;
    // A dark speck pulls its neighbours towards itself.
    struct Side {
      int dx, dy;
    };
    for (const Side s : {Side{-1, 0}, Side{1, 0}, Side{0, -1}, Side{0, 1}}) {
      const Pixel& n = c.src(x + s.dx, y + s.dy);
      eachChannel(c.dst(x + s.dx, y + s.dy), [&](Member ch) {
        const auto centre = A::wide(p.*ch), near = A::wide(n.*ch);
        return A::mix(A::divideWhole(centre + 4 * near, 5), A::divideWhole(centre + near, 2), w);
      });
    }
    return;
  }

  const Pixel diag[4] = {c.src(x - 1, y - 1), c.src(x + 1, y - 1), c.src(x - 1, y + 1), c.src(x + 1, y + 1)};
  const Pixel &ul = diag[0], &ur = diag[1], &dl = diag[2], &dr = diag[3];
  const Sides<Pixel> sd = sidesOf(k, p, lf, rt, up, dn);
  Runs runs;
  if (count == 2) {
    auto differs = [&](const Pixel& q) { return pr.differs(p, q); };
    const bool speck = (k.left && k.up && differs(ur) && differs(dl)) ||
                       (k.right && k.up && differs(ul) && differs(dr)) ||
                       (k.left && k.down && differs(ul) && differs(dr)) ||
                       (k.right && k.down && differs(ur) && differs(dl));
    if (speck) {
      if (zeroNeighbours == 0 && speckAveraged(c, x, y, k))
        eachChannel(out, [&](Member ch) {
          const auto sum = A::wide(up.*ch) + A::wide(dn.*ch) + A::wide(lf.*ch) + A::wide(rt.*ch) + A::wide(p.*ch);
          return A::store(A::divide(sum, 5.0));
        });
      return;
    }
    if ((k.left && darker(lf)) || (k.right && darker(rt)) || (k.up && darker(up)) || (k.down && darker(dn))) return;
    runs = cornerRuns(pr, x, y, c.width, c.height, k, sd, false);
  } else {
    // A bump: the one same neighbour and both diagonals beside it match the
    // centre, so the centre is averaged with the three that differ.
    auto same = [&](const Pixel& q) { return pr.same(p, q); };
    const Pixel* others[3] = {};
    if (!k.left && same(ul) && same(dl)) others[0] = &up, others[1] = &dn, others[2] = &rt;
    else if (!k.right && same(ur) && same(dr)) others[0] = &up, others[1] = &dn, others[2] = &lf;
    else if (!k.up && same(ul) && same(ur)) others[0] = &lf, others[1] = &rt, others[2] = &dn;
    else if (!k.down && same(dl) && same(dr)) others[0] = &up, others[1] = &lf, others[2] = &rt;
    if (others[0]) {
      eachChannel(out, [&](Member ch) {
        const auto sum = A::wide(others[0]->*ch) + A::wide(others[1]->*ch) + A::wide(others[2]->*ch) + A::wide(p.*ch);
        return A::mix(A::shift(sum, 2), A::wide(p.*ch), w);
      });
      return;
    }
    runs = tipRuns(pr, x, y, c.width, c.height, k, sd, p, diag);
  }

  auto colourRamp = [&](const RampShape& shape, const Pixel& a, const Pixel& b, auto pixelAt) {
    layRamp(shape, c.colourCurve, [&](int pos, std::int32_t gA) {
      eachChannel(pixelAt(pos), [&](Member ch) { return A::ramp(gA, a.*ch, b.*ch); });
    });
  };
  if (runs.horizontal())
    colourRamp({x, c.width, runs.left, runs.right, c.colourStretch, 0.2, k.right}, lf, rt,
               [&](int pos) -> Pixel& { return c.dst(pos, y); });
  if (runs.vertical())
    colourRamp({y, c.height, runs.up, runs.down, c.colourStretch, 0.2, k.down}, up, dn,
               [&](int pos) -> Pixel& { return c.dst(x, pos); });
}

}  // namespace qz::smoothing
