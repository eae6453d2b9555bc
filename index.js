'use strict';
// The package entry: loads the native add-on. KUV_BINDING_PATH names another
// build of it (a debug build, or the test add-on). Otherwise the loader picks
// a local build in build/Release/ (made by scripts/build.sh or by an install
// from source) and else the prebuilt add-on shipped under prebuilds/.
const path = require('node:path');

const binding = process.env.KUV_BINDING_PATH
  ? require(path.resolve(process.env.KUV_BINDING_PATH))
  : require('node-gyp-build')(__dirname);

// Every name the loaded build has, in its order (a test build has more).
for (const name of Object.keys(binding)) exports[name] = binding[name];

// The package's own names once more, each written out: Node finds the names
// of a CommonJS module by reading its text, and only names written so can an
// ES module import (`import { toKotlin } from 'kuv'`).
exports.BundleKotlinTask = binding.BundleKotlinTask;
exports.bundleKotlin = binding.bundleKotlin;
exports.BundleSwiftTask = binding.BundleSwiftTask;
exports.bundleSwift = binding.bundleSwift;
exports.ParseTask = binding.ParseTask;
exports.parse = binding.parse;
exports.KotlinTask = binding.KotlinTask;
exports.toKotlin = binding.toKotlin;
exports.SwiftTask = binding.SwiftTask;
exports.toSwift = binding.toSwift;
exports.getTargetTriple = binding.getTargetTriple;
