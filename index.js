'use strict';
// The package entry: loads the native add-on. KUV_BINDING_PATH names another
// build of it (a debug build, or the test add-on); by default it is the
// release build that `npm install` makes in build/.
const path = require('node:path');

const bindingPath = process.env.KUV_BINDING_PATH
  ? path.resolve(process.env.KUV_BINDING_PATH)
  : path.join(__dirname, 'build', 'kuv_binding_node.node');

module.exports = require(bindingPath);
