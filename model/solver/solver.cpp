// The projection solver's lifetime operations; the step comes with its own file.
#include "model/solver/solver.h"

#include "model/model.h"
#include "model/numbering.h"

namespace plm {

void Solver::reset() {
    // Fresh objects, so the storage is freed and not only zeroed.
    X = Vector();
    motion = Vector();
    residual = Vector();
    spring_sum = Matrix();
    jacobian.clear();
    scratch_.clear();
}

void Solver::set_model(Model* m) {
    if (!PLM_ASSERT(m != nullptr)) return;
    assign_ids(*m);
    model = m;
}

}  // namespace plm
