// @module
(eval) => 1
