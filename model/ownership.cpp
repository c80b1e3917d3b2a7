// Ownership audit: every pointer the model holds is looked up, by address
// only, among the model's own elements.
#include "model/ownership.h"

#include <sstream>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

#include "model/model.h"

namespace plm {

namespace {

// The constructor fills address sets from the model's lists, one set per element type, and run()
// then tests each reference against the set for its pointer type. count_, seen_ and out_ only
// grow, so an audit serves one run().
class OwnershipAudit {
public:
    OwnershipAudit(const Model& m, std::size_t listed) : m_(m), listed_(listed) {
        Model::for_each_element_list([&](const auto& list) { collect(list); }, m);
        // support_load is a direct member of the model, not an entry of a list, so its address is
        // added by hand.
        scalars_.insert(&m.support_load);
    }

    std::string run() {
        Model::for_each_reference(m_, [&](Model::Ref kind, const auto& slot) { check(kind, slot); });
        for (const auto& [key, path] : m_.motion_paths) need(key, "motion_paths key", false);
        if (m_.uv.model != &m_) bad("uv.model");
        if (m_.solver.model != &m_) bad("solver.model");
        if (count_ == 0) return {};
        return std::to_string(count_) + " pointer(s) not owned by the model:\n" + out_.str();
    }

private:
    using Set = std::unordered_set<const void*>;

    template <class List>
    void collect(const List& list) {
        using E = typename List::value_type;
        for (const E& x : list) {
            set_of<E>().insert(&x);
            // The cast comes before the address is stored: a base subobject may lie at another
            // address than the element, and need() compares the address of the base pointer it is
            // given.
            any_.insert(static_cast<const plm::Component*>(&x));
            // A load is also a vector unknown.
            if constexpr (std::is_same_v<E, plm::Load>)
                set_of<plm::Variable<vector3dT<double>>>().insert(static_cast<const plm::Variable<vector3dT<double>>*>(&x));
        }
    }

    // T is the static type of the pointer. For a type that was never collected, typed_ creates an
    // empty set, so a non-null pointer of that type is reported.
    template <class T>
    Set& set_of() {
        if constexpr (std::is_same_v<T, plm::Component>) return any_;
        else if constexpr (std::is_same_v<T, plm::Variable<double>>) return scalars_;
        else return typed_[std::type_index(typeid(T))];
    }

    static const char* name(Model::Ref kind) {
        switch (kind) {
            case Model::Ref::head: return "head";
            case Model::Ref::link: return "link";
            case Model::Ref::outgoing: return "outgoing";
            case Model::Ref::path: return "path";
            case Model::Ref::rep: return "rep";
            case Model::Ref::record: return "record";
            case Model::Ref::member: return "member";
            case Model::Ref::loop: return "loop";
            case Model::Ref::term: return "term";
        }
        return "?";
    }

    // Counting goes on after the listing stops: with listed_ = 20 and 25 offenders, the report
    // says 25 and shows 20 lines.
    void bad(const std::string& where) {
        if (count_ < listed_) out_ << "  " << where << "\n";
        ++count_;
    }

    // Addresses only: a dangling entry must be reported, not dereferenced.
    template <class T>
    void need(const T* p, const std::string& where, bool null_ok) {
        if (p == nullptr) {
            if (!null_ok) bad(where + " is null");
            return;
        }
        if (!set_of<T>().count(static_cast<const void*>(p))) bad(where + " points outside");
    }

    template <class Slot>
    void check(Model::Ref kind, const Slot& slot) {
        // seen_ runs across all kinds, so "link #7" is the eighth slot visited, not the eighth
        // link.
        const std::string where = std::string(name(kind)) + " #" + std::to_string(seen_++);
        if constexpr (std::is_pointer_v<Slot>) {
            // Only single pointers of these two kinds may be null; an entry inside a container
            // never may, while an empty container passes.
            const bool null_ok = kind == Model::Ref::link || kind == Model::Ref::path;
            need(slot, where, null_ok);
        } else {
            int k = 0;
            for (const auto* p : slot) need(p, where + "[" + std::to_string(k++) + "]", false);
        }
    }

    const Model& m_;
    std::unordered_map<std::type_index, Set> typed_;
    Set scalars_, any_;
    std::ostringstream out_;
    std::size_t listed_;
    std::size_t count_ = 0;
    long seen_ = 0;
};

}  // namespace

std::string unowned_pointers(const Model& m, std::size_t listed) { return OwnershipAudit(m, listed).run(); }

}  // namespace plm
