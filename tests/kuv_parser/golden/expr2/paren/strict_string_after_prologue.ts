(a = 1) => { f(); "use strict" }
