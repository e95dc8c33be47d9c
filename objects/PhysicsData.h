#pragma once
// CPhysicsData: the rigid-body description of one brush for the game's physics (mass, centre, inertia,
// coefficients and a welded triangle mesh). Every brush owns one.
//
// So far only the coefficients with the values a brush creates them with are here; the welded mesh and
// its computation join this class with the physics mesh code.

#include "foundation/SpecialMath.h"

class CPhysicsData {
public:
    CPhysicsData() = default;
    virtual ~CPhysicsData() = default;
    CPhysicsData(const CPhysicsData&) = delete;
    CPhysicsData& operator=(const CPhysicsData&) = delete;

    float GetMass() const { return mass; }
    void SetMass(float m) { mass = m; }
    float GetStaticFriction() const { return static_friction_coef; }
    void SetStaticFriction(float f) { static_friction_coef = f; }
    float GetDynamicFriction() const { return dynamic_friction_coef; }
    void SetDynamicFriction(float f) { dynamic_friction_coef = f; }
    float GetElasticity() const { return elasticity; }
    void SetElasticity(float e) { elasticity = e; }
    float GetTimeScale() const { return time_scale; }
    void SetTimeScale(float t) { time_scale = t; }
    float GetRotationFactor() const { return rotation_factor; }
    void SetRotationFactor(float r) { rotation_factor = r; }
    const _D3DMATRIX& GetInertiaMomentum() const { return I; }

    float mass = 1.0f;
    _D3DVECTOR center = {0.0f, 0.0f, 0.0f};
    _D3DMATRIX I = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float static_friction_coef = 1.1f;
    float dynamic_friction_coef = 1.0f;
    float elasticity = 0.2f;
    float time_scale = 1.0f;
    float rotation_factor = 1.0f;
    unsigned char tainted = 1;
};
