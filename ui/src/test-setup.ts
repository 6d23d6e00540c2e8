import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';
import { defineTestEndpoints } from './testing/endpoints';

// Without vitest globals Testing Library cannot register its own cleanup, so each test would see the
// previous test's rendered tree.
afterEach(cleanup);

// Under a loaded machine the page's first answers can take longer than Testing Library's 1 s default.
configure({ asyncUtilTimeout: 5000 });

// The program defines the page's outside addresses before the page's script runs (tests of plain
// modules run without a window).
if (typeof window !== 'undefined') defineTestEndpoints();
