'use strict';
// Paths of the built add-ons that the node suites load.
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const buildDir = process.env.KUV_BUILD_DIR
  ? path.resolve(process.env.KUV_BUILD_DIR)
  : path.join(root, 'build');

module.exports = {
  root,
  addonPath: path.join(buildDir, 'kuv_binding_node.node'),
  probePath: path.join(buildDir, 'tests', 'kuv_binding_node_probe.node'),
};
