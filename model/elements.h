// Base of every model element, and the extra solver variables.
#pragma once

#include <string>

#include "linalg/vector3d.h"

namespace plm {

class Vert;
class Edge;
class Face;
class Stitch;
class Model;

// Common base of the model's elements. Elements are never destroyed through a
// Component pointer, so the destructor is protected and not virtual.
class Component {
public:
    int id = -1;                 // number within its kind; both halves of an edge share it
    unsigned char selected = 0;  // selection byte, used as a bool
    bool flag = false;           // work mark of traversals; cleared before and after use

    virtual std::string get_type_name() const = 0;

protected:
    Component() = default;
    Component(const Component&) = default;
    Component& operator=(const Component&) = default;
    ~Component() = default;
};

// An extra solver unknown: a scalar or a 3-vector starting at `id_var`.
template <typename T>
class Variable : public Component {
public:
    int id_var = -1;  // index in the solver vector; -1 while it is not an unknown
    T value{};

    Variable() = default;
    explicit Variable(T v) : value(v) {}
    std::string get_type_name() const override { return "Variable"; }
};

// An external load unknown held in the model's load list.
class Load : public Variable<vector3dT<double>> {};

}  // namespace plm
