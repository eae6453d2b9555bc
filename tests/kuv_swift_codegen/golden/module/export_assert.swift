* as N from "m" assert KUVJSONObject([
    "type": "json"
]);
