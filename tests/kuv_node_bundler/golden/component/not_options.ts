import { defineComponent } from 'kuv';

export const size = 1;
const options = { name: 'not-a-class', visible: true };

export default defineComponent(options);
