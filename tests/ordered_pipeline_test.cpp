// The one parallel pipeline: order, exceptions, caps and shutdown.
#include "support/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

struct Job {
    int number = 0;
    int result = 0;
};

// The wait falls from 200 microseconds for job 0 to 1 for job 199, then starts again at 200 for
// job 200, so it never drops to zero.
void slowSquare(Job& job) {
    // Later jobs finish sooner, so that finishing order differs from submitting order.
    std::this_thread::sleep_for(std::chrono::microseconds(200 - job.number % 200));
    job.result = job.number * job.number;
}

TEST(OrderedPipeline, RetiresInSubmissionOrderWithAnyNumberOfThreads) {
    // All six pairings, even 0 threads with callerHelps false, have to give each job back in order
    // with its result filled in.
    for (const unsigned threads : {0u, 1u, 4u}) {
        for (const bool callerHelps : {false, true}) {
            OrderedPipeline<Job> pipeline(threads, slowSquare, callerHelps);
            // Counts retirements across both loops below, so ending at 300 shows that no job was
            // lost or handed out twice.
            int next = 0;
            for (int number = 0; number < 300; ++number) {
                // The caller's cap: at most 8 in flight.
                while (pipeline.inFlight() >= 8) {
                    const auto job = pipeline.retireOldest();
                    ASSERT_EQ(job->number, next++);
                    EXPECT_EQ(job->result, job->number * job->number);
                }
                pipeline.submit(std::make_unique<Job>(Job{number, 0}));
                EXPECT_LE(pipeline.inFlight(), 8u);
            }
            while (pipeline.inFlight() > 0) EXPECT_EQ(pipeline.retireOldest()->number, next++);
            EXPECT_EQ(next, 300) << threads << " threads";
        }
    }
}

TEST(OrderedPipeline, WhatTheWorkThrewComesBackWithItsItem) {
    OrderedPipeline<Job> pipeline(
        2,
        [](Job& job) {
            if (job.number == 2) throw std::runtime_error("two");
            job.result = 1;
        },
        false);
    for (int number = 0; number < 4; ++number)
        pipeline.submit(std::make_unique<Job>(Job{number, 0}));
    EXPECT_EQ(pipeline.retireOldest()->result, 1);
    EXPECT_EQ(pipeline.retireOldest()->result, 1);
    // The third retirement throws in place of returning job 2. It must also use that job up,
    // because the next one expects number 3.
    EXPECT_THROW(pipeline.retireOldest(), std::runtime_error);
    EXPECT_EQ(pipeline.retireOldest()->number, 3);
}

TEST(OrderedPipeline, WorkNotStartedIsDroppedWhenThePipelineDies) {
    // Declared outside the block so that it outlives the pipeline, and read only after the
    // pipeline's destructor has run. At 20 ms a job, one thread would need a whole second for all
    // 50.
    std::atomic<int> started{0};
    {
        OrderedPipeline<Job> pipeline(
            1,
            [&](Job&) {
                ++started;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            },
            false);
        for (int number = 0; number < 50; ++number) pipeline.submit(std::make_unique<Job>());
    }
    EXPECT_LT(started.load(), 50);
}

}  // namespace
