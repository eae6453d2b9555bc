({ a }) => { "use strict" }
