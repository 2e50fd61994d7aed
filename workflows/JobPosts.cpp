#include "workflows/JobPosts.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

JobPosts::JobPosts (juce::Component::SafePointer<PelmoraAudioProcessorEditor> editor)
    : queue (std::make_shared<Queue>())
{
    queue->editor = editor;
}

void JobPosts::post (Post post)
{
    {
        const std::scoped_lock held (queue->lock);
        queue->pending.push_back (std::move (post));
        if (std::exchange (queue->wakeUpPending, true))
            return;
    }
    // The pending wake-up keeps the queue alive after the editor has gone.
    // Refused only while the message loop shuts down: the next post tries again.
    if (! juce::MessageManager::callAsync ([queue = queue] { queue->runPending(); }))
    {
        const std::scoped_lock held (queue->lock);
        queue->wakeUpPending = false;
    }
}

void JobPosts::Queue::runPending()
{
    std::vector<Post> posts;
    {
        const std::scoped_lock held (lock);
        posts.swap (pending);
        wakeUpPending = false;
    }
    for (auto& post : posts)
        if (auto* e = editor.getComponent())
            post (*e);

    // The emptied list goes back, so that a job posting all the time does
    // not grow a new one for every batch.
    posts.clear();
    const std::scoped_lock held (lock);
    if (pending.empty())
        pending.swap (posts);
}
