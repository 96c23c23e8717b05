// How the history names and shows a measurement to its readers.

#include <gtest/gtest.h>

#include <cmath>

#include "reports/measurement_text.h"

using namespace marlix;

// The first three rows show an unfamiliar description still giving a name: it is lowercased and
// each run of other characters becomes one hyphen.
TEST(MeasurementText, NamesStayShortAndStable) {
    struct Row {
        int test;
        const char* description;
        const char* name;
    } rows[] = {
        {0, "Node +15V", "node-+15v"},
        {0, "All node voltages", "all-nodes"},
        {1, "Phase lock", "phase-lock"},
        {2, "Rcvr Cal R1 Mean level", "r1-mean-level"},
        {3, "Receiver R1 pk-pk level", "r1-pkpk"},
        {3, "Receiver B pk-pk level to 26.5GHz", "b-pkpk-26g"},
        {3, "Receiver B Mean error", "b-mean-error"},
        // The CSV still says 2 GHz; a later wording keys the same.
        {4, "Port 2 Atten stage: 35 mean 2 GHz error", "stage-35-error"},
        {4, "Port 2 Attenuation stage: 35 mean 3 GHz error", "stage-35-error"},
        {5, "Dynamic Range on A", "a-dynamic-range"},
        {6, "20-26.5GHz Trace Noise on Input B", "b-trace-noise-26g"},
        {7, "Fast Sweep: 1601 points at 300 KHz", "fast-1601pt-300k"},
        {7, "Something New, Entirely", "something-new-entirely"},
    };
    // The test index is passed with each row.
    for (const Row& r : rows) EXPECT_EQ(MeasurementName(r.test, r.description), r.name) << r.description;
    MeasurementRecord m;
    m.testIndex = 3;
    m.port = 2;
    m.measured.description = "Receiver R2 pk-pk level";
    // A measurement's key joins its test index, its port and its name with colons.
    EXPECT_EQ(MeasurementKey(m), "3:2:r2-pkpk");
}

// A value between -1 and 1 is shown without its leading zero.
TEST(MeasurementText, NumbersAsTheResultsFilesShowThem) {
    struct Row {
        double value;
        const char* shown;
    } rows[] = {
        {double(0.35f), ".35"},          // single precision: 7 digits
        {double(12.1f), "12.1"},
        {double(0.2900009f), ".2900009"},  // not 0.290001
        {0.41999999999999993, ".42"},    // double precision: 15 digits
        {-5.42, "-5.42"},
        {94.15, "94.15"},
        {0, "0"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {NAN, "nan"},
    };
    // Infinities and NaN are shown in lower case.
    for (const Row& r : rows) EXPECT_EQ(ShownNumber(r.value), r.shown) << r.value;
}
