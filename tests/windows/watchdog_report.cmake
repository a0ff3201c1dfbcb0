# Runs one hanging case of vesk_watchdog_fixture with a 2 s watchdog and
# checks the report: status 124, the test named, and where its thread was.
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(ENV{VESK_TEST_WATCHDOG_SECONDS} 2)
execute_process(
  COMMAND ${EMULATOR} ${PROGRAM} --gtest_also_run_disabled_tests --gtest_filter=WatchdogFixture.DISABLED_${CASE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  TIMEOUT 80)
message("${output}")

if(CASE STREQUAL "HangsInTheTestBody")
  # Symbolised down to the line of the test.
  set(where "TestBody at [^\n]*watchdog_fixture.cpp:[0-9]+")
elseif(CASE STREQUAL "HangsHoldingTheLoaderLock")
  # Who holds the lock, then the stopped thread's frames.
  set(where "watchdog: thread [0-9]+ holds the loader lock[^\n]*\nwatchdog: thread [0-9]+\n  #0 [^\n]+\n  #1 ")
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

if(NOT status STREQUAL "124")
  message(FATAL_ERROR "the hung test ended with status '${status}', not 124")
endif()
if(NOT output MATCHES "watchdog: test WatchdogFixture\\.DISABLED_${CASE} has run for more than 2 s")
  message(FATAL_ERROR "the watchdog did not name the hung test")
endif()
if(NOT output MATCHES "${where}")
  message(FATAL_ERROR "the watchdog's report does not say where the test was (expected ${where})")
endif()
