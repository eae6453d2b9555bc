outer: for (;;) { inner: while (x) { continue outer; } break outer; }
{ ; debugger; }
