import kuv;
var size = 1;
var options = KUVJSONObject([
    "name": "not-a-class",
    "visible": true
]);
var `default` = defineComponent(options);
