class O { inner = class Inner {}; }
const K = class extends B {};
