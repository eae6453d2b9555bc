import { defineComponent } from 'kuv';

export const size = 1;

export default defineComponent({ name: 'not-a-class' });
