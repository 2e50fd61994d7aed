#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class PelmoraAudioProcessorEditor;

// What transfer jobs show in the window, run on the message thread in the
// order posted. A job posts after every preset; waking the message thread
// for each one would cost the job more than the device's own exchange, so
// posts made while one wake-up is pending are run together with it.
class JobPosts
{
public:
    using Post = std::function<void (PelmoraAudioProcessorEditor&)>;

    explicit JobPosts (juce::Component::SafePointer<PelmoraAudioProcessorEditor> editor);

    // Any thread. The post runs while the editor lives, and is dropped once it is gone.
    void post (Post post);

private:
    struct Queue
    {
        juce::Component::SafePointer<PelmoraAudioProcessorEditor> editor;
        std::mutex lock;
        std::vector<Post> pending;
        bool wakeUpPending = false;

        void runPending();
    };

    std::shared_ptr<Queue> queue;
};
