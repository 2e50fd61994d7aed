# Sourced by the scripts that run a suite.

# The seconds a test with no time limit of its own may take. Every test the
# project registers has its own limit; this one bounds a test added later
# without one, so that if it hangs it fails by name and the run goes on.
default_test_timeout=600

run_ctest() {
  ctest --timeout "$default_test_timeout" "$@"
}
