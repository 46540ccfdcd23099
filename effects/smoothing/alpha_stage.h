// The alpha stage: softens the stair steps, tips and specks of the layer's
// outline. Reads the input only, apart from the fill's look at the output.
#pragma once

#include "effects/smoothing/context.h"
#include "effects/smoothing/ramp.h"
#include "effects/smoothing/runs.h"

namespace qz::smoothing {

struct AlphaVerdict {
  int zeroNeighbours = 0;
  bool transparentCorner = false;  // the colour stage leaves such a pixel alone
  bool endPixel = false;           // a more opaque neighbour owns the corner
};

template <class Pixel>
void copyCentreColour(Pixel& to, const Pixel& centre) {
  using A = Arith<Pixel>;
  to.red = A::clamp(centre.red);
  to.green = A::clamp(centre.green);
  to.blue = A::clamp(centre.blue);
}

// Lets a third of the centre's alpha, with its colour, spill into empty
// neighbours that touch the shape diagonally and that nothing has filled yet.
template <class Pixel>
void fillEmptyNeighbours(const Context<Pixel>& c, int x, int y) {
  using A = Arith<Pixel>;
  const Pixel& centre = c.src(x, y);
  auto opaque = [&](int qx, int qy) { return c.src(qx, qy).alpha != 0; };
  struct Side {
    int dx, dy;
  };
  for (const Side s : {Side{-1, 0}, Side{1, 0}, Side{0, -1}, Side{0, 1}}) {
    const int qx = x + s.dx, qy = y + s.dy;
    if (c.src(qx, qy).alpha != 0) continue;
    Pixel& q = c.dst(qx, qy);
    if (q.alpha != 0) continue;
    // The two diagonals of the centre on Q's side.
    const bool touched = s.dx != 0 ? opaque(qx, y - 1) || opaque(qx, y + 1) : opaque(x - 1, qy) || opaque(x + 1, qy);
    if (!touched) continue;
    q.alpha = A::store(A::divide(A::wide(centre.alpha), 3.0));
    q.red = centre.red;
    q.green = centre.green;
    q.blue = centre.blue;
  }
}

template <class Pixel>
AlphaVerdict alphaStage(const Context<Pixel>& c, int x, int y) {
  using A = Arith<Pixel>;
  using Channel = typename A::Channel;
  const AlphaProbe<Pixel> pr{c};
  const Pixel& centre = c.src(x, y);
  const Channel m = centre.alpha;
  const Channel lf = pr.at(x - 1, y), rt = pr.at(x + 1, y), up = pr.at(x, y - 1), dn = pr.at(x, y + 1);
  const Differing d{pr.differs(m, lf), pr.differs(m, rt), pr.differs(m, up), pr.differs(m, dn)};

  AlphaVerdict v;
  v.zeroNeighbours = int(lf == 0) + int(rt == 0) + int(up == 0) + int(dn == 0);
  v.transparentCorner =
      v.zeroNeighbours >= 3 || (v.zeroNeighbours == 2 && !((lf == 0 && rt == 0) || (up == 0 && dn == 0)));

  const int count = d.count();
  if (count == 0) return v;
  if (count == 1) {
    if (v.zeroNeighbours >= 1) fillEmptyNeighbours(c, x, y);
    return v;
  }
  if (count == 2 && d.oppositePair()) return v;
  if (count == 4) {
    const auto sum = 6 * A::wide(m) + A::wide(up) + A::wide(dn) + A::wide(lf) + A::wide(rt);
    c.dst(x, y).alpha = A::store(A::divide(sum, 10.0));
    return v;
  }

  const Channel diag[4] = {pr.at(x - 1, y - 1), pr.at(x + 1, y - 1), pr.at(x - 1, y + 1), pr.at(x + 1, y + 1)};
  const Channel ul = diag[0], ur = diag[1], dl = diag[2], dr = diag[3];
  const Sides<Channel> sd = sidesOf(d, m, lf, rt, up, dn);
  Runs runs;
  if (count == 2) {
    auto differs = [&](Channel a) { return pr.differs(m, a); };
    const bool speck = (d.left && d.up && differs(ur) && differs(dl)) ||
                       (d.right && d.up && differs(ul) && differs(dr)) ||
                       (d.left && d.down && differs(ul) && differs(dr)) ||
                       (d.right && d.down && differs(ur) && differs(dl));
    if (speck) {
      const auto sum = A::wide(up) + A::wide(dn) + A::wide(lf) + A::wide(rt) + A::wide(m);
      c.dst(x, y).alpha = A::store(A::divide(sum, 5.0));
      return v;
    }
    if ((d.left && lf > m) || (d.right && rt > m) || (d.up && up > m) || (d.down && dn > m)) {
      v.endPixel = true;
      return v;
    }
    runs = cornerRuns(pr, x, y, c.width, c.height, d, sd, true);
  } else {
    runs = tipRuns(pr, x, y, c.width, c.height, d, sd, m, diag);
  }

  // A transparent corner also carries its colour into the ramp on the side
  // where the step is.
  auto alphaRamp = [&](const RampShape& shape, Channel a, Channel b, bool beforeDiffers, auto pixelAt) {
    layRamp(shape, c.alphaCurve, [&](int pos, std::int32_t gA) {
      Pixel& q = pixelAt(pos);
      q.alpha = A::ramp(gA, a, b);
      if (v.transparentCorner && (pos < shape.at ? beforeDiffers : shape.afterDiffers)) copyCentreColour(q, centre);
    });
  };
  if (runs.horizontal())
    alphaRamp({x, c.width, runs.left, runs.right, c.alphaStretch, 0.1, d.right}, lf, rt, d.left,
              [&](int pos) -> Pixel& { return c.dst(pos, y); });
  if (runs.vertical())
    alphaRamp({y, c.height, runs.up, runs.down, c.alphaStretch, 0.1, d.down}, up, dn, d.up,
              [&](int pos) -> Pixel& { return c.dst(x, pos); });
  return v;
}

}  // namespace qz::smoothing
