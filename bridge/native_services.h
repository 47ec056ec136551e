// The Java side's services where no JVM answers (the native executable, a
// .deb without its JRE, Windows), as the page has them: the ads only log,
// the rewarded video is a dimmed screen for 3 s between the background and
// foreground handlers and then the reward, and sharing says for a few
// seconds where the picture was saved. Under the Java launcher the real
// JNI calls answer and these never run.
#pragma once

// Installs the stand-ins for every later run of this process, in a window;
// a headless run keeps silent unless --stand-in-services asks for them
// (then timed on the game's clock, as everything headless is). Main thread,
// before the runner reads the command line.
void useNativeServices();
