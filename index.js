'use strict';
// The package entry: loads the native add-on. KUV_BINDING_PATH names another
// build of it (a debug build, or the test add-on). Otherwise the loader picks
// a local build in build/Release/ (made by scripts/build.sh or by an install
// from source) and else the prebuilt add-on shipped under prebuilds/.
const path = require('node:path');

module.exports = process.env.KUV_BINDING_PATH
  ? require(path.resolve(process.env.KUV_BINDING_PATH))
  : require('node-gyp-build')(__dirname);
