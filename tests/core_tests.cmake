# The core's tests (engine core, null backend, model): QM_CORE_TESTS, for
# the native build and the page's.
set(QM_CORE_TESTS
  tests/settings_test.cpp
  tests/save_faults_test.cpp
  tests/null_backend_test.cpp
  tests/engine_test.cpp
  tests/instance_lock_test.cpp
  tests/output_targets_test.cpp
  tests/runner_script_test.cpp
  tests/model_test.cpp
  tests/window_place_test.cpp)
