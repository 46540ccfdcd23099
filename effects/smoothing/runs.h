// How far a stepped edge runs along the row and the column through the
// current pixel, by alpha or by colour (the probe decides).
#pragma once

namespace qz::smoothing {

enum class Step { Pass, Stop, CountAndStop };

// The pixels Q = P + d × (dx, dy), d = 1, 2 …, that pass `step`, counted until
// the first that does not. A run that passes every pixel up to the image's
// border counts one more.
template <class StepFn>
int measureRun(int x, int y, int dx, int dy, int width, int height, StepFn step) {
  int n = 0;
  for (int qx = x + dx, qy = y + dy;; qx += dx, qy += dy) {
    if (qx < 0 || qy < 0 || qx >= width || qy >= height) return n + 1;
    switch (step(qx, qy)) {
      case Step::Pass: ++n; break;
      case Step::Stop: return n;
      case Step::CountAndStop: return n + 1;
    }
  }
}

struct Runs {
  int left = 0, right = 0, up = 0, down = 0;
  bool horizontal() const { return left > 0 || right > 0; }
  bool vertical() const { return up > 0 || down > 0; }
};

// Which of the four direct neighbours differ from the centre.
struct Differing {
  bool left, right, up, down;
  int count() const { return int(left) + int(right) + int(up) + int(down); }
  bool oppositePair() const { return (left && right) || (up && down); }
};

// The values just either side of the vertical edge (u | s) and of the
// horizontal edge (va over vb) through the centre.
template <class Value>
struct Sides {
  Value u, s, va, vb;
};

template <class Value>
Sides<Value> sidesOf(const Differing& d, const Value& centre, const Value& left, const Value& right, const Value& up,
                     const Value& down) {
  return {d.left ? left : centre, d.left ? centre : right, d.up ? up : centre, d.up ? centre : down};
}

// The corner of a stair step: one horizontal and one vertical neighbour differ.
// Each run follows the pixels on the centre's side of the edge, paired with the
// pixels across it. With `alphaRightRule` the right run may count one pixel that
// lies between the two sides and then shortens the left run by one.
template <class Probe, class Value>
Runs cornerRuns(const Probe& pr, int x, int y, int width, int height, const Differing& d, const Sides<Value>& sd,
                bool alphaRightRule) {
  const int across = d.left == d.up ? 1 : -1;
  Runs r;
  r.left = measureRun(x, y, -1, 0, width, height, [&](int qx, int qy) {
    const auto& q = pr.at(qx, qy);
    const auto& q2 = pr.at(qx, qy + across);
    return pr.differs(q2, q) && pr.same(q2, sd.s) && pr.same(q, sd.u) ? Step::Pass : Step::Stop;
  });
  r.right = measureRun(x, y, 1, 0, width, height, [&](int qx, int qy) {
    const auto& q = pr.at(qx, qy);
    const auto& q2 = pr.at(qx, qy - across);
    if (!alphaRightRule) return pr.differs(q2, q) && pr.same(q2, sd.u) && pr.same(q, sd.s) ? Step::Pass : Step::Stop;
    if (pr.same(q2, q) || pr.differs(q2, sd.u)) return Step::Stop;
    if (pr.differs(q, sd.s)) {
      --r.left;
      return Step::CountAndStop;
    }
    return Step::Pass;
  });
  r.up = measureRun(x, y, 0, -1, width, height, [&](int qx, int qy) {
    const auto& q = pr.at(qx, qy);
    const auto& q2 = pr.at(qx + across, qy);
    return pr.differs(q2, q) && pr.same(q2, sd.vb) && pr.same(q, sd.va) ? Step::Pass : Step::Stop;
  });
  r.down = measureRun(x, y, 0, 1, width, height, [&](int qx, int qy) {
    const auto& q = pr.at(qx, qy);
    const auto& q2 = pr.at(qx - across, qy);
    return pr.differs(q2, q) && pr.same(q2, sd.va) && pr.same(q, sd.vb) ? Step::Pass : Step::Stop;
  });
  return r;
}

// One run from the tip of a thin line: it follows the line while its two flanks
// stay on the far side (`flankRef`) and the line keeps the near side's value
// (`keep`). A flank that has once left the far side stays counted; when both
// have, the line has widened and the run ends.
template <class Probe, class Value>
int tipRun(const Probe& pr, int x, int y, int dx, int dy, int width, int height, const Value& flankRef,
           const Value& keep, bool sameChecks) {
  bool flagA = false, flagB = false;
  // Flanks lie across the walk: above and below for a row, left and right for a column.
  const int fx = dy != 0 ? 1 : 0, fy = dx != 0 ? 1 : 0;
  return measureRun(x, y, dx, dy, width, height, [&](int qx, int qy) {
    const auto& q = pr.at(qx, qy);
    const auto& a = pr.at(qx - fx, qy - fy);
    const auto& b = pr.at(qx + fx, qy + fy);
    if (pr.differs(a, flankRef)) flagA = true;
    if (pr.differs(b, flankRef)) flagB = true;
    if (flagA && flagB) return Step::Stop;
    if (sameChecks && (pr.same(a, q) || pr.same(b, q))) return Step::Stop;
    if (pr.differs(q, keep)) return Step::Stop;
    return Step::Pass;
  });
}

// Three neighbours differ: the centre is the tip of a one-pixel line or a notch.
// `diag` holds the four diagonal values: up-left, up-right, down-left, down-right.
template <class Probe, class Value>
Runs tipRuns(const Probe& pr, int x, int y, int width, int height, const Differing& d, const Sides<Value>& sd,
             const Value& centre, const Value (&diag)[4]) {
  const Value &ul = diag[0], &ur = diag[1], &dl = diag[2], &dr = diag[3];
  Runs r;
  if (!d.left || (!d.right && (pr.same(centre, ul) || pr.same(centre, dl))))
    r.left = tipRun(pr, x, y, -1, 0, width, height, sd.s, sd.u, !d.left);
  if (!(d.right && (d.left || (pr.differs(centre, ur) && pr.differs(centre, dr)))))
    r.right = tipRun(pr, x, y, 1, 0, width, height, sd.u, sd.s, !d.right);
  if (!d.up || (!d.down && (pr.same(centre, ul) || pr.same(centre, ur))))
    r.up = tipRun(pr, x, y, 0, -1, width, height, sd.vb, sd.va, !d.up);
  if (!(d.down && (d.up || (pr.differs(centre, dl) && pr.differs(centre, dr)))))
    r.down = tipRun(pr, x, y, 0, 1, width, height, sd.va, sd.vb, !d.down);
  return r;
}

}  // namespace qz::smoothing
