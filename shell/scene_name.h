// The name a scene's layer class is known by in runs, dumps and the
// preload plan: its class name, written once.
#pragma once

// Inside a layer class: kClassName and the className() the engine asks.
#define QM_SCENE_NAME(Class)                          \
    static constexpr const char* kClassName = #Class; \
    const char* className() const override { return kClassName; }
