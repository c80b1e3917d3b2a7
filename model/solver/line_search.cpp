#include "model/solver/line_search.h"

namespace plm {

int line_search(Vector& X, const Vector& d, double m, const std::function<ProbeValue()>& probe) {
    // Just above one half, so that a small step from a consistent state ends at
    // X0 + (1 - t) d rather than exactly half way.
    double t = 0.5 / 65535.0 + 0.5;
    int probes = 0;
    for (int k = 0; k < 16; ++k) {
        if (m == 0) break;
        X.axpby(d, -t, 1.0);
        const double v = probe().norm2;
        X.axpby(d, 2 * t, 1.0);
        const ProbeValue at_w = probe();
        const double w = at_w.norm2;
        probes += 2;
        // The winner is tracked rather than found again by comparing sums: the
        // probes may have different row sets, and a NaN never wins.
        enum { centre, minus, plus } winner = minus;
        double D = v;
        if (w < v) {
            winner = plus;
            D = w;
        }
        if (!(D < m)) {
            winner = centre;
            D = m;
        }
        if (winner == centre)
            X.axpby(d, -t, 1.0);
        else if (winner == minus)
            X.axpby(d, -2 * t, 1.0);
        m = D;
        if (D < 1e-4 * double(at_w.rows)) break;
        t /= 2;
    }
    return probes;
}

}  // namespace plm
