let n: abstract new (...a: [x: A, y?: B]) => this;
