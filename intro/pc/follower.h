// What keeps with the show beside its frames (the music of --music): told when a viewer holds
// the show (the window's Pause key, the lab), lets it go on, or moves it elsewhere.
#pragma once

namespace pc {

class Follower {
  public:
    virtual ~Follower() = default;
    // The show is held at the presentation shown last.
    virtual void pause() = 0;
    // The show goes on from where it was held, or from where seek() put it.
    virtual void resume() = 0;
    // The presentation shown now is `show_seconds` after the show's first one, wherever the
    // show was before: held, the next resume() goes on from that moment; playing, the follower
    // keeps with it. For a viewer that paces the show itself (the lab), whose presentations'
    // times are not the show's.
    virtual void seek(double show_seconds) = 0;
    // M: muted, or heard again. Answers whether it is muted now.
    virtual bool toggle_mute() { return false; }
};

} // namespace pc
