import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// Without vitest globals Testing Library cannot register its own cleanup, so each test would see the
// previous test's rendered tree.
afterEach(cleanup);

// Under a loaded machine the page's first answers can take longer than Testing Library's 1 s default.
configure({ asyncUtilTimeout: 5000 });
